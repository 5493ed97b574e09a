// SANE's "test" backend hands each frame over from a reader thread that it
// stops with pthread_cancel after setting asynchronous cancellation. A
// cancel that lands while that thread is inside malloc or free (it frees its
// buffer and its thread cache as it ends) leaves the allocator's lock taken,
// and the next sane_read or sane_cancel then waits for ever: about one scan
// in two on a two-core machine. The test programs that scan through it turn
// the backend's asynchronous cancellation into deferred cancellation, so its
// reader thread ends at its next write or sleep, as a real driver's would.
// This file is linked into those test programs only; the product keeps the
// scanner library as it is.
#include <dlfcn.h>
#include <pthread.h>

extern "C" int pthread_setcanceltype(int type, int *oldtype)
{
    using SetCancelType = int (*)(int, int *);
    static const auto next = reinterpret_cast<SetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    return next(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldtype);
}
