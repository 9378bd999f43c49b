// Linked into every program of a ThreadSanitizer build that links the core (see CMakeLists.txt).
//
// Qt 6.4 starts a process with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's
// memory, on the calling thread's sanitizer state, until it execs, while that thread waits. The
// clone interceptor of clang 14's ThreadSanitizer runs its after-fork bookkeeping in such a child
// as if it had memory of its own, and the parent then aborts ("CHECK failed: tsan_rtl.cpp:234").
// Here such a clone goes to libc directly, and what the child does before its exec (closing and
// duplicating descriptors: none of it the parent's doing) is ignored by the sanitizer. Every other
// clone goes to the runtime's interceptor unchanged.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" {
int __interceptor_clone(int (*fn)(void*), void* stack, int flags, void* arg, ...);
// ThreadSanitizer's dynamic annotations.
void AnnotateIgnoreReadsBegin(const char* file, int line);
void AnnotateIgnoreReadsEnd(const char* file, int line);
void AnnotateIgnoreSyncBegin(const char* file, int line);
void AnnotateIgnoreSyncEnd(const char* file, int line);
}

namespace {

using CloneFunction = int (*)(int (*)(void*), void*, int, void*, pid_t*, void*, pid_t*);

bool shares_this_thread(int flags) {
    return (flags & (CLONE_VM | CLONE_VFORK)) == (CLONE_VM | CLONE_VFORK) &&
           !(flags & CLONE_THREAD);
}

int clone_unseen(int (*fn)(void*), void* stack, int flags, void* arg, pid_t* parent_tid, void* tls,
                 pid_t* child_tid) {
    static const auto libc_clone = reinterpret_cast<CloneFunction>(dlsym(RTLD_NEXT, "clone"));
    // This thread is suspended until the child has exec'd or exited; the ignores it sets here
    // are the child's, and end with the child.
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
    const int pid = libc_clone(fn, stack, flags, arg, parent_tid, tls, child_tid);
    AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    return pid;
}

} // namespace

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list rest;
    va_start(rest, arg);
    auto* parent_tid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    auto* child_tid = va_arg(rest, pid_t*);
    va_end(rest);
    if (shares_this_thread(flags))
        return clone_unseen(fn, stack, flags, arg, parent_tid, tls, child_tid);
    return __interceptor_clone(fn, stack, flags, arg, parent_tid, tls, child_tid);
}
