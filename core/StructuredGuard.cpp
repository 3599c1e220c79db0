// The structured-exception frame of System::callStructuredGuarded. GCC has no __try/__except,
// so a small assembly trampoline registers a language handler in its x64 unwind data; the
// handler runs the filter and unwinds straight back into the trampoline, whose continuation
// returns 1. Frames between the fault and the guard are abandoned without their C++ clean-ups,
// as with any fault inside foreign code.
#include <windows.h>

#include "core/Exception.h"

extern "C" int kvSehCall(void (*fn)(void*), void* context, System::StructuredExceptionRecord* record);
extern "C" void kvSehCallContinue();

asm(R"(
    .text
    .globl kvSehCall
    .def kvSehCall; .scl 2; .type 32; .endef
    .seh_proc kvSehCall
kvSehCall:
    pushq %rbp
    .seh_pushreg %rbp
    subq $48, %rsp
    .seh_stackalloc 48
    .seh_endprologue
    movq %r8, 32(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    nop
    xorl %eax, %eax
    jmp 1f
    .globl kvSehCallContinue
kvSehCallContinue:
    movl $1, %eax
1:
    addq $48, %rsp
    popq %rbp
    retq
    .seh_handler kvSehCallHandler, @except
    .seh_endproc
)");

extern "C" EXCEPTION_DISPOSITION kvSehCallHandler(EXCEPTION_RECORD* exception, void* frame, CONTEXT* context,
                                                  DISPATCHER_CONTEXT* dispatcher) {
    if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    auto* record = *reinterpret_cast<System::StructuredExceptionRecord**>(static_cast<char*>(frame) + 32);
    EXCEPTION_POINTERS pointers{exception, context};
    System::getModuleNameOfAddress(&pointers, record);
    RtlUnwindEx(frame, reinterpret_cast<void*>(&kvSehCallContinue), exception, reinterpret_cast<void*>(1),
                dispatcher->ContextRecord, dispatcher->HistoryTable);
    return ExceptionContinueSearch;  // not reached: the unwind continues in the trampoline
}

namespace System {

bool callStructuredGuarded(void (*fn)(void*), void* context, StructuredExceptionRecord* record) {
    return kvSehCall(fn, context, record) == 0;
}

}  // namespace System
