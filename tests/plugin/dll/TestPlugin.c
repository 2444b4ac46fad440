/* A plug-in library for the host's tests: the build defines pick which entry points it has and
   how they behave; the exported functions misbehave on request. */
#include <windows.h>

#include <stdbool.h>

typedef struct {
    int flag;
    const wchar_t* name;
} TEST_TABLE;

static TEST_TABLE table = {1, L"test plugin"};

#ifndef NO_INITIALIZE
__declspec(dllexport) bool InitializePlugin(DWORD version)
{
    SetEnvironmentVariableW(L"TEST_PLUGIN_VERSION", version == 2001600 ? L"2001600" : L"wrong");
#ifdef INITIALIZE_FAILS
    return false;
#elif defined(INITIALIZE_CRASHES)
    *(volatile int*)0 = 1;
    return true;
#else
    return true;
#endif
}

__declspec(dllexport) void UninitializePlugin(void)
{
    SetEnvironmentVariableW(L"TEST_PLUGIN_UNINITIALIZED", L"1");
}
#endif

#ifndef NO_GETTER
__declspec(dllexport) TEST_TABLE* GetFilterPluginTable(void)
{
#ifdef NULL_TABLE
    return 0;
#else
    return &table;
#endif
}
#endif

static int* volatile nullAddress = 0;
static volatile int zero = 0;

__declspec(dllexport) int WriteNull(int value)
{
    *nullAddress = value;
    return value;
}

__declspec(dllexport) int DivideByZero(int value)
{
    return value / zero;
}

__declspec(dllexport) int Add(int a, int b)
{
    return a + b;
}

/* Calls back into the host, as plug-ins call the host's callbacks in their tables. */
__declspec(dllexport) int CallHost(int (*callback)(int), int value)
{
    return callback(value) + 1;
}

/* What a C++ throw of another compiler raises: its own code, never continuable. */
__declspec(dllexport) int ThrowForeignCppException(int value)
{
    RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 0, NULL);
    return value;
}

static volatile int depthLimit = -1;

static int recurse(int depth)
{
    volatile char block[4096];
    block[0] = (char)depth;
    if (depth == depthLimit) {
        return block[0];
    }
    return recurse(depth + 1) + block[0];
}

__declspec(dllexport) int OverflowStack(int value)
{
    return recurse(0) + value;
}

/* Unmasks every floating-point exception, SSE and x87, and returns normally. */
__declspec(dllexport) int UnmaskFloatingPoint(int value)
{
    unsigned int mxcsr = 0;
    unsigned short controlWord = 0;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    mxcsr &= ~0x1F80u;
    __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
    __asm__ volatile("fnstcw %0" : "=m"(controlWord));
    controlWord &= (unsigned short)~0x3Fu;
    __asm__ volatile("fldcw %0" : : "m"(controlWord));
    return value;
}
