#include "app/MessageBoxSeam.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& HandlerLock()
{
    static std::mutex lock;
    return lock;
}

MessageBoxSeam::Handler& CurrentHandler()
{
    static MessageBoxSeam::Handler handler;
    return handler;
}

}  // namespace

void MessageBoxSeam::SetHandler(Handler handler)
{
    std::lock_guard<std::mutex> guard(HandlerLock());
    CurrentHandler() = std::move(handler);
}

// The handler runs outside the lock: a box may report, or replace the handler.
void MessageBoxSeam::Show(const wxString& caption, const wxString& text, MessageIcon icon)
{
    Handler handler;
    {
        std::lock_guard<std::mutex> guard(HandlerLock());
        handler = CurrentHandler();
    }
    if (handler)
        handler(caption, text, icon);
}
