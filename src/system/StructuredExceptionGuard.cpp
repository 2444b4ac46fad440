#include "system/StructuredExceptionGuard.h"

#include <xmmintrin.h>

// mingw-w64 g++ has no __try/__except, so the guard frame is a small assembly function whose
// unwind data names a handler of our own: the system's exception dispatch asks it exactly as it
// would ask an __except filter, after every frame of the callee has declined the exception.

namespace {

// Lives in the caller's frame; the trampoline keeps its address in its own frame.
struct GuardFrame {
    DWORD code = 0;
    void* address = nullptr;
    unsigned int mxcsr = 0;
    unsigned short x87ControlWord = 0;
};

// Offset of the GuardFrame pointer from the trampoline's stack pointer after its prologue.
constexpr size_t guardFrameOffset = 32;

} // namespace

extern "C" {

// Returns 0 when entry(context) returned, 1 when a fault was caught (the frame says which).
int sorvelGuardInvoke(void (*entry)(void*), void* context, GuardFrame* frame);
// The trampoline's way out, where a caught fault resumes.
extern char sorvelGuardResume[];

EXCEPTION_DISPOSITION sorvelGuardHandler(EXCEPTION_RECORD* record, void* establisherFrame, CONTEXT* context,
                                         void* dispatcherContext);
}

// Windows x64 calling convention: entry in rcx, context in rdx, frame in r8. Every non-volatile
// register (the general ones and xmm6-xmm15) is saved in the prologue, so the way out restores
// the caller's registers whatever state the callee left them in.
asm(R"(
    .text
    .p2align 4
    .globl sorvelGuardInvoke
    .def sorvelGuardInvoke; .scl 2; .type 32; .endef
    .seh_proc sorvelGuardInvoke
sorvelGuardInvoke:
    .seh_handler sorvelGuardHandler, @except
    pushq %rbp
    .seh_pushreg %rbp
    pushq %rbx
    .seh_pushreg %rbx
    pushq %rsi
    .seh_pushreg %rsi
    pushq %rdi
    .seh_pushreg %rdi
    pushq %r12
    .seh_pushreg %r12
    pushq %r13
    .seh_pushreg %r13
    pushq %r14
    .seh_pushreg %r14
    pushq %r15
    .seh_pushreg %r15
    subq $216, %rsp
    .seh_stackalloc 216
    movaps %xmm6, 48(%rsp)
    .seh_savexmm %xmm6, 48
    movaps %xmm7, 64(%rsp)
    .seh_savexmm %xmm7, 64
    movaps %xmm8, 80(%rsp)
    .seh_savexmm %xmm8, 80
    movaps %xmm9, 96(%rsp)
    .seh_savexmm %xmm9, 96
    movaps %xmm10, 112(%rsp)
    .seh_savexmm %xmm10, 112
    movaps %xmm11, 128(%rsp)
    .seh_savexmm %xmm11, 128
    movaps %xmm12, 144(%rsp)
    .seh_savexmm %xmm12, 144
    movaps %xmm13, 160(%rsp)
    .seh_savexmm %xmm13, 160
    movaps %xmm14, 176(%rsp)
    .seh_savexmm %xmm14, 176
    movaps %xmm15, 192(%rsp)
    .seh_savexmm %xmm15, 192
    .seh_endprologue
    movq %r8, 32(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    xorl %eax, %eax
    .globl sorvelGuardResume
sorvelGuardResume:
    movaps 48(%rsp), %xmm6
    movaps 64(%rsp), %xmm7
    movaps 80(%rsp), %xmm8
    movaps 96(%rsp), %xmm9
    movaps 112(%rsp), %xmm10
    movaps 128(%rsp), %xmm11
    movaps 144(%rsp), %xmm12
    movaps 160(%rsp), %xmm13
    movaps 176(%rsp), %xmm14
    movaps 192(%rsp), %xmm15
    addq $216, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rdi
    popq %rsi
    popq %rbx
    popq %rbp
    retq
    .seh_endproc
)");

namespace {

// g++ throws C++ exceptions as structured exceptions with these codes (throw, unwind, forced
// unwind); they belong to their own catch blocks, not to the guard.
bool isCppException(DWORD code)
{
    return (code & 0xF0FFFFFFu) == 0x20474343u;
}

} // namespace

extern "C" EXCEPTION_DISPOSITION sorvelGuardHandler(EXCEPTION_RECORD* record, void* establisherFrame, CONTEXT* context,
                                                    void*)
{
    constexpr DWORD unwinding =
        EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND | EXCEPTION_TARGET_UNWIND | EXCEPTION_COLLIDED_UNWIND;
    if ((record->ExceptionFlags & unwinding) != 0 || isCppException(record->ExceptionCode)) {
        return ExceptionContinueSearch;
    }
    auto* const frame = *reinterpret_cast<GuardFrame**>(static_cast<char*>(establisherFrame) + guardFrameOffset);
    frame->code = record->ExceptionCode;
    frame->address = record->ExceptionAddress;

    // Resume at the trampoline's way out with its own stack; the frames of the callee are
    // abandoned. Floating-point state the callee may have changed (unmasked exceptions, a
    // half-used x87 stack) and the direction flag go back to what the caller expects.
    context->Rsp = reinterpret_cast<DWORD64>(establisherFrame);
    context->Rip = reinterpret_cast<DWORD64>(sorvelGuardResume);
    context->Rax = 1;
    context->EFlags &= ~0x400u;
    context->MxCsr = frame->mxcsr;
    context->FltSave.MxCsr = frame->mxcsr;
    context->FltSave.ControlWord = frame->x87ControlWord;
    context->FltSave.StatusWord = 0;
    context->FltSave.TagWord = 0;
    if ((record->ExceptionFlags & EXCEPTION_NONCONTINUABLE) != 0) {
        // The dispatcher refuses to continue these (another compiler's C++ throw is one), so
        // the context is put in place here; the dispatcher's frames go with the callee's.
        ::RtlRestoreContext(context, nullptr);
    }
    return ExceptionContinueExecution;
}

namespace {

// A stack overflow used up the guard page below the stack; without a new one the next overflow
// of this thread would end the process unannounced. The lowest usable page of the stack (the
// thread block's stack limit) becomes the guard again, as the runtime's stack reset does, once
// this frame is well above it.
void restoreStackGuard()
{
    SYSTEM_INFO system;
    ::GetSystemInfo(&system);
    const auto* tib = reinterpret_cast<const NT_TIB*>(::NtCurrentTeb());
    auto* const page = static_cast<char*>(tib->StackLimit);
    const auto* here = reinterpret_cast<const char*>(&system);
    MEMORY_BASIC_INFORMATION region{};
    if (page + 4 * system.dwPageSize < here && ::VirtualQuery(page, &region, sizeof(region)) != 0 &&
        region.State == MEM_COMMIT && (region.Protect & PAGE_GUARD) == 0) {
        DWORD previous = 0;
        ::VirtualProtect(page, system.dwPageSize, PAGE_READWRITE | PAGE_GUARD, &previous);
    }
}

// A callee may unmask floating-point exceptions (some plug-ins do) and return normally; the
// host's next division by zero would then fault.
void restoreFloatingPoint(unsigned int mxcsr, unsigned short x87ControlWord)
{
    _mm_setcsr(mxcsr);
    asm volatile("fnclex\n\tfldcw %0" : : "m"(x87ControlWord));
}

} // namespace

namespace System {

bool invokeGuarded(void (*entry)(void*), void* context, StructuredExceptionInfo& info)
{
    GuardFrame frame;
    frame.mxcsr = _mm_getcsr();
    asm volatile("fnstcw %0" : "=m"(frame.x87ControlWord));
    const bool returned = sorvelGuardInvoke(entry, context, &frame) == 0;
    restoreFloatingPoint(frame.mxcsr, frame.x87ControlWord);
    if (returned) {
        return true;
    }
    if (frame.code == EXCEPTION_STACK_OVERFLOW) {
        restoreStackGuard();
    }
    // The module lookup allocates, so it runs here, back on a sound stack, not in the handler.
    EXCEPTION_RECORD record{};
    record.ExceptionCode = frame.code;
    record.ExceptionAddress = frame.address;
    const EXCEPTION_POINTERS pointers{&record, nullptr};
    getStructuredExceptionInfo(&pointers, info);
    return false;
}

} // namespace System
