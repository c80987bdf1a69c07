/* Cordane, the command server: outside tools connect over TCP and send length-framed JSON commands,
 * which the host takes from a queue, runs on its main thread and answers by command id. */
#ifndef CORDANE_H
#define CORDANE_H

#include <stdint.h>

#ifdef __cplusplus
#define CDT_EXTERN_C extern "C"
#else
#define CDT_EXTERN_C
#endif

/* A blank before each parenthesis keeps these lines apart from the declarations below, which the
 * build compares with the library's exports. */
#if defined(_WIN32)
#if defined(CORDANE_BUILDING)
#define CDT_API CDT_EXTERN_C __declspec(dllexport)
#else
#define CDT_API CDT_EXTERN_C __declspec(dllimport)
#endif
#else
#define CDT_API CDT_EXTERN_C __attribute__((visibility("default")))
#endif

/* level 0 information, 1 warning, 2 error; the text is valid only during the call. */
typedef void (*LogCallback)(int32_t level, const char* text);

/* Lifecycle. CDT_StartBridge returns the bound port, or -1 (socket start-up failed), -2 (no socket),
 * -3 (bind failed), -4 (listen failed), -5 (bound address unreadable). Its fifth argument is unused. */
CDT_API int32_t CDT_StartBridge(int32_t port, int32_t maxMessageBytes, const char* statusFilePath,
                                const char* projectPath, int32_t unused, int32_t streamPort);
CDT_API void CDT_Stop(void);
CDT_API void CDT_StopWithReason(const char* reason);
CDT_API int32_t CDT_IsRunning(void);
CDT_API int32_t CDT_GetBoundPort(void);
CDT_API int32_t CDT_GetAbiVersion(void);
CDT_API void CDT_SetStreamPort(int32_t port);
CDT_API void Log_SetCallback(LogCallback callback);

/* Clients. CDT_GetClientsJson always reports the text's length; it copies the text with a terminating
 * zero only when capacity exceeds that length. */
CDT_API int32_t CDT_GetConnectionCount(void);
CDT_API int32_t CDT_GetClientsJson(char* buffer, int32_t capacity, int32_t* length);

/* Commands: dequeue, then begin, then answer. A dequeued command is copied without a terminating zero;
 * one longer than capacity stays first in the queue and only its length is reported. */
CDT_API int32_t CDT_TryDequeueCommand(uint64_t* commandId, char* buffer, int32_t capacity,
                                      int32_t* length);
CDT_API int32_t CDT_TryBeginCommand(uint64_t commandId);
CDT_API int32_t CDT_EnqueueResponse(uint64_t commandId, const char* data, int32_t length);
CDT_API int32_t CDT_NotifyAll(const char* data, int32_t length);
CDT_API void CDT_PauseManagedCommandProcessing(void);
CDT_API void CDT_ResumeManagedCommandProcessing(void);

/* Input-catching windows over editor windows that stop responding. */
CDT_API void CDT_SetEditorBusyProxyEnabled(int32_t enabled);

#endif
