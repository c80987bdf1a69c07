// The host's side of the session fuzzer, apart from the client's side: the server's headers and the
// client's socket headers do not mix in one file.
#pragma once

// The running server's port; started on the first call.
int StartServerOnce();
// Dequeues every waiting command and answers each with its own text.
void AnswerQueuedCommands();
