/* Tessock, the pipe client: keeps a named-pipe connection to the companion desktop application,
 * sends the host's messages as lines and queues the lines that arrive until the host takes them. */
#ifndef TESSOCK_H
#define TESSOCK_H

#include <stdint.h>

#ifdef __cplusplus
#define TSK_EXTERN_C extern "C"
#else
#define TSK_EXTERN_C
#endif

/* A blank before each parenthesis keeps these lines apart from the declarations below, which the
 * build compares with the library's exports. */
#if defined(_WIN32)
#if defined(TESSOCK_BUILDING)
#define TSK_API TSK_EXTERN_C __declspec(dllexport)
#else
#define TSK_API TSK_EXTERN_C __declspec(dllimport)
#endif
#else
#define TSK_API TSK_EXTERN_C __attribute__((visibility("default")))
#endif

/* level 0 information, 1 warning, 2 error; the text is valid only during the call. The callback runs
 * on the library's threads, at times with a library lock held: it must not call back into Tessock. */
typedef void (*LogCallback)(int32_t level, const char* text);

/* Connects to \\.\pipe\<pipeName> on a thread of its own and keeps reconnecting until
 * TSK_StopClient. 1 when started or already running for the same name; 0 for a null or empty name,
 * or while running for another name. */
TSK_API int32_t TSK_StartClient(const char* pipeName);
/* Ends the client thread and drops the messages not yet taken. */
TSK_API void TSK_StopClient(void);
/* Writes the bytes followed by a line feed; 1 when the whole line was written. */
TSK_API int32_t TSK_SendMessage(const char* data, int32_t length);
/* Takes the oldest received message: copies it without a terminating zero and returns 1. Returns 0
 * with *length 0 when none is queued, and 0 with *length set to the message's size when it does not
 * fit in capacity bytes (the message stays queued). */
TSK_API int32_t TSK_TryDequeueMessage(char* buffer, int32_t capacity, int32_t* length);
TSK_API int32_t TSK_IsConnected(void);
TSK_API int32_t TSK_IsRunning(void);
/* Null turns logging off. */
TSK_API void TSK_SetLogCallback(LogCallback callback);

#endif
