// A console program that crashes, throws or exits on request, for the harness tests.
#include "system/StructuredExceptionGuard.h"

#include <cstring>
#include <stdexcept>

namespace {

int* volatile nullAddress = nullptr;

void writeNull()
{
    *nullAddress = 1;
}

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "crash") == 0) {
        writeNull();
    }
    if (std::strcmp(mode, "guarded-then-crash") == 0) {
        // A guard caught a fault and returned: nothing of it may catch the next, unguarded one.
        try {
            System::guardedCall("writeNull", "main", writeNull);
        } catch (const std::exception&) {
            writeNull();
        }
        return 0;
    }
    if (std::strcmp(mode, "throw") == 0) {
        throw std::runtime_error("uncaught");
    }
    return 0;
}
