// A native Lua module that opens without touching the state: `require` then gives true.
__declspec(dllexport) int luaopen_nativemod(void* state)
{
    (void)state;
    return 0;
}
