/*
 * Tests for System::guardedCall, which runs a callable and turns a Windows structured exception
 * raised inside it into a System::Exception. The exception text starts with the call's name, gives
 * the exception code and the module that faulted, names the place under [Place], and names the
 * plugin under [Plugin] when one is passed. Return values and C++ exceptions pass through
 * unchanged. The tests also check nested guards, many faults in a row on one thread, faults the
 * callee handles itself, the floating-point control state after a fault, and guards running on
 * several threads at once.
 */
#include "system/StructuredExceptionGuard.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Volatile, so that the compiler cannot see the fault coming and turn it into a trap of its own.
int* volatile nullAddress = nullptr;
// Volatile operands keep the division at run time, so it raises the divide-by-zero fault in real
// code.
volatile int zero = 0;
volatile int one = 1;

void writeNull()
{
    *nullAddress = 1;
}

void divideByZero()
{
    volatile int result = one / zero;
    (void)result;
}

// A fault inside another module's code.
void copyFromNullInsideMsvcrt()
{
    using Copy = void* (*)(void*, const void*, size_t);
    // Calling memcpy through the address exported by msvcrt.dll makes the fault happen inside that
    // DLL, so the expected module is msvcrt.dll and not the test executable.
    const auto copy = reinterpret_cast<Copy>(::GetProcAddress(::GetModuleHandleW(L"msvcrt.dll"), "memcpy"));
    char target[16];
    copy(target, nullAddress, sizeof(target));
}

// Name of the module expected for faults in the test's own code: the file-name part of the running
// executable's path.
std::string exeName()
{
    char path[MAX_PATH];
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    const char* name = std::strrchr(path, '\\');
    // Without a backslash the whole path is returned.
    return name != nullptr ? name + 1 : path;
}

// Returns the text after label up to the end of its line, e.g. "Code: 0xC0000005\n" with label
// "Code: " gives "0xC0000005".
std::string lineAfter(const std::string& text, const std::string& label)
{
    const size_t begin = text.find(label);
    if (begin == std::string::npos) {
        return "<missing " + label + ">";
    }
    // With no newline after the label, find returns npos and substr clips the result at the end of
    // the text.
    return text.substr(begin + label.size(), text.find('\n', begin) - begin - label.size());
}

// Returns the text of the System::Exception thrown by the guarded call, or "no exception" when the
// call returns normally.
template <typename Function> std::string faultText(Function&& function)
{
    try {
        // "foreignCall" heads the text as "foreignCall() structured exception", and "Test::call"
        // appears under [Place].
        System::guardedCall("foreignCall", "Test::call", function);
    } catch (const System::Exception& error) {
        return error.what();
    }
    return "no exception";
}

} // namespace

TEST(StructuredExceptionGuard, FaultsBecomeExceptionsNamingCodeAndModule)
{
    struct Case {
        const char* name;
        void (*function)();
        const char* code;
        std::string module;
    };
    // The expected codes are the standard Windows status values for an access violation
    // (0xC0000005) and an integer divide by zero (0xC0000094).
    const Case cases[] = {
        {"null write", writeNull, "0xC0000005", exeName()},
        {"divide by zero", divideByZero, "0xC0000094", exeName()},
        {"fault in a system dll", copyFromNullInsideMsvcrt, "0xC0000005", "msvcrt.dll"},
    };
    for (const Case& c : cases) {
        const std::string text = faultText(c.function);
        EXPECT_EQ(text.rfind("foreignCall() structured exception\n\n[Note]\n", 0), 0u) << c.name << "\n" << text;
        EXPECT_EQ(lineAfter(text, "Code: "), c.code) << c.name;
        // The module name is compared ignoring case.
        EXPECT_STRCASEEQ(lineAfter(text, "Module: ").c_str(), c.module.c_str()) << c.name;
        EXPECT_NE(text.find("\n\n[Place]\nTest::call()"), std::string::npos) << c.name;
    }
}

TEST(StructuredExceptionGuard, ResultsAndCppExceptionsPassThrough)
{
    EXPECT_EQ(System::guardedCall("f", "Test::call", [] { return 42; }), 42);
    EXPECT_EQ(System::guardedCall("f", "Test::call", [] { return std::string(100, 'x'); }), std::string(100, 'x'));
    try {
        System::guardedCall("f", "Test::call", []() -> int { throw std::runtime_error("kept text"); });
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "kept text");
    }
}

TEST(StructuredExceptionGuard, PluginCallNamesThePlugin)
{
    try {
        System::guardedCall("table.func_proc", "Plugin::Test::call", L"C:\\plugins\\a.svf2", writeNull);
        FAIL() << "no exception";
    } catch (const System::Exception& error) {
        const std::string text = error.what();
        // The last 28 characters are exactly the [Plugin] section, so it must end the text.
        EXPECT_EQ(text.substr(text.size() - 28), "\n\n[Plugin]\nC:\\plugins\\a.svf2") << text;
    }
}

TEST(StructuredExceptionGuard, ThreadKeepsWorkingAfterManyFaults)
{
    // Values the caller keeps in registers and on its stack must survive every fault.
    long long sum = 0;
    // After 50 multiplications by 1.01 the product is about 1.6446, so the expected value only
    // holds if it survives every fault.
    double product = 1.0;
    for (int i = 1; i <= 50; ++i) {
        // Odd i writes to null and even i divides by zero, so the two faults alternate.
        EXPECT_THROW(System::guardedCall("f", "Test::call", i % 2 != 0 ? writeNull : divideByZero), System::Exception);
        sum += System::guardedCall("f", "Test::call", [i] { return i; });
        product *= 1.01;
    }
    // 1 + 2 + ... + 50 = 1275.
    EXPECT_EQ(sum, 50 * 51 / 2);
    EXPECT_NEAR(product, 1.6446, 0.0001);
}

TEST(StructuredExceptionGuard, InnermostGuardCatchesItsFault)
{
    std::string inner;
    // The inner guard catches the first write and returns its text. The second writeNull runs
    // outside any inner guard, so the outer guard reports it.
    const std::string outer = faultText([&] {
        inner = faultText(writeNull);
        writeNull();
    });
    EXPECT_NE(inner.find("Code: 0xC0000005"), std::string::npos) << inner;
    EXPECT_NE(outer.find("Code: 0xC0000005"), std::string::npos) << outer;

    // An inner guard's error travels out through the outer guard as the C++ exception it is.
    try {
        // The outer guard lets the inner guard's exception through as it is, so the text still
        // starts with "inner".
        System::guardedCall("outer", "Test::outer", [] { System::guardedCall("inner", "Test::inner", writeNull); });
        FAIL() << "no exception";
    } catch (const System::Exception& error) {
        EXPECT_EQ(std::string(error.what()).rfind("inner() structured exception", 0), 0u) << error.what();
    }
}

TEST(StructuredExceptionGuard, FaultsTheCalleeHandlesItselfStayItsOwn)
{
    // lstrcpyW catches the access violation itself and returns null; a vectored handler
    // (which sees every fault first) proves that the fault did happen.
    static std::atomic<int> faults = 0;
    // Counts every access violation and returns EXCEPTION_CONTINUE_SEARCH, so normal exception
    // handling goes on after it.
    const auto counter = [](EXCEPTION_POINTERS* pointers) -> LONG {
        if (pointers->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
            ++faults;
        }
        return EXCEPTION_CONTINUE_SEARCH;
    };
    // First argument 1 puts the counter at the front of the vectored handler chain.
    void* handler = ::AddVectoredExceptionHandler(1, counter);
    const auto result = System::guardedCall("lstrcpyW", "Test::call", [] { return ::lstrcpyW(nullptr, L"x"); });
    ::RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(result, nullptr);
    // The fault did happen once, yet guardedCall returned lstrcpyW's null result instead of
    // throwing.
    EXPECT_EQ(faults, 1);
}

TEST(StructuredExceptionGuard, FloatingPointStateIsRestoredAfterAFault)
{
    const unsigned int before = _mm_getcsr();
    const std::string text = faultText([] {
        // Clearing the divide-by-zero mask bit in MXCSR makes 1.0 / 0.0 raise a fault instead of
        // giving infinity.
        _mm_setcsr(_mm_getcsr() & ~_MM_MASK_DIV_ZERO);
        volatile double one = 1.0;
        volatile double none = 0.0;
        volatile double result = one / none;
        (void)result;
    });
    const std::string code = lineAfter(text, "Code: ");
    // Accepts the float divide-by-zero code or either of the multiple-float-faults/traps codes.
    EXPECT_TRUE(code == "0xC000008E" || code == "0xC00002B4" || code == "0xC00002B5") << text;
    // After the fault, MXCSR must be back to its value before the call, with the callee's
    // unmasking undone.
    EXPECT_EQ(_mm_getcsr(), before);
}

TEST(StructuredExceptionGuard, GuardsOnManyThreadsAreIndependent)
{
    std::atomic<int> caught = 0;
    std::atomic<int> returned = 0;
    std::vector<std::thread> threads;
    // 4 threads × 25 loops gives the 100 expected for each counter.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                try {
                    System::guardedCall("f", "Test::call", writeNull);
                } catch (const System::Exception&) {
                    ++caught;
                }
                returned += System::guardedCall("f", "Test::call", [] { return 1; });
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(caught, 100);
    EXPECT_EQ(returned, 100);
}
