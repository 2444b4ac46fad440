#include <gtest/gtest.h>

#include <objbase.h>

// Tests run on an STA thread like the UI thread of the program.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const int result = RUN_ALL_TESTS();
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    return result;
}
