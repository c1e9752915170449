#include "platform/FreedMemoryFill.h"

#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

const char* const FreedMemoryFill::TunablesValue = "glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1";
const char* const FreedMemoryFill::SliceValue = "always-malloc";

namespace {

const char* const TunablesVariable = "GLIBC_TUNABLES";
const char* const SliceVariable = "G_SLICE";
// Set on the new start only, so a failed or refused setting cannot start the
// program over and over.
const char* const RestartedVariable = "FOBBET_FREED_MEMORY_FILL";

bool Contains(const char* variable, const char* value)
{
    const char* current = getenv(variable);
    return current != nullptr && strstr(current, value) != nullptr;
}

// Keeps a setting the user made: ours is added after it.
void Append(const char* variable, const char* value, char separator)
{
    const char* current = getenv(variable);
    std::string combined = current != nullptr && *current != '\0' ? std::string(current) + separator : std::string();
    combined += value;
    setenv(variable, combined.c_str(), 1);
}

}  // namespace

void FreedMemoryFill::Arrange(char** argv)
{
    mallopt(M_PERTURB, FillByte);
    const bool restarted = getenv(RestartedVariable) != nullptr;
    if (restarted) {
        unsetenv(RestartedVariable);
        unsetenv(TunablesVariable);
        unsetenv(SliceVariable);
        return;
    }
    if (Contains(TunablesVariable, TunablesValue) && Contains(SliceVariable, SliceValue))
        return;
    Append(TunablesVariable, TunablesValue, ':');
    Append(SliceVariable, SliceValue, ',');
    setenv(RestartedVariable, "1", 1);
    execv("/proc/self/exe", argv);
    unsetenv(RestartedVariable);
}
