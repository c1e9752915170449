#include "crypto/SecureWipe.h"

#include <string.h>

void SecureWipe(void* data, size_t length)
{
    if (data == nullptr || length == 0)
        return;
    // explicit_bzero is documented never to be removed as a dead store.
    explicit_bzero(data, length);
}

void SecureWipe(std::string& text)
{
    // Growing to the capacity does not reallocate, so the spare bytes behind
    // the text (left over from earlier, longer contents) are wiped as well.
    text.resize(text.capacity());
    SecureWipe(&text[0], text.size());
    text.clear();
}
