// A console program that crashes, throws or exits on request, for the harness tests.
#include <cstring>
#include <stdexcept>

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "crash") == 0) {
        volatile int* address = nullptr;
        *address = 1;
    }
    if (std::strcmp(mode, "throw") == 0) {
        throw std::runtime_error("uncaught");
    }
    return 0;
}
