#pragma once

#include <cstddef>
#include <string>

// The first touch of fresh memory costs one fault per page. For buffers of
// megabytes (a data file, its decrypted document, an export) that is most of
// the time spent on them; in the system's large pages it is one fault per
// 2 MB instead. Where the system has no large pages these do nothing more
// than an ordinary reservation.

// Asks for the pages of [data, data + size) to be backed by large pages when
// they are first touched. Only worth it for a few megabytes or more.
void AdviseLargePages(void* data, size_t size);

// Gives text room for at least capacity bytes, in large pages when the room
// is large; the content is unchanged.
void ReserveLarge(std::string& text, size_t capacity);

// The same for room the caller fills whole right after (a file read, a
// decryption, an encoding): from 16 MB on, the room is also made resident at
// once, half of it on a second thread, which halves what the first touch of
// fresh memory costs.
void ReserveLargeToFill(std::string& text, size_t capacity);

// For a program that opens one large vault and ends: every buffer of
// megabytes gets a mapping of its own and goes back to the system as soon as
// it is freed, which keeps the peak low. By default the allocator keeps
// freed large buffers in its heap for reuse, cheaper for a program that
// opens vaults again and again. Call it before the first large buffer.
void ReturnLargeBuffersWhenFreed();
