#pragma once

// The records a script module DLL ("*.mod2") shares with the host. Plain C layout: modules are
// built from this header.
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

// The host's call interface a module function receives. Argument indexes count from 0; texts are
// UTF-8. Reads of an index outside the call's arguments give 0, 0.0 or null.
typedef struct SCRIPT_MODULE_CALL {
    int (*count_args)(void);
    int (*arg_integer)(int index);
    double (*arg_number)(int index);
    const char* (*arg_text)(int index);
    void* (*arg_pointer)(int index);
    int (*field_integer)(int index, const char* key);
    double (*field_number)(int index, const char* key);
    const char* (*field_text)(int index, const char* key);
    int (*arg_length)(int index);
    int (*item_integer)(int index, int n);
    double (*item_number)(int index, int n);
    const char* (*item_text)(int index, int n);
    void (*push_integer)(int value);
    void (*push_number)(double value);
    void (*push_text)(const char* text);
    void (*push_pointer)(void* pointer);
    void (*push_integer_fields)(const char** keys, int* values, int count);
    void (*push_number_fields)(const char** keys, double* values, int count);
    void (*push_text_fields)(const char** keys, const char** values, int count);
    void (*push_integer_items)(int* values, int count);
    void (*push_number_items)(double* values, int count);
    void (*push_text_items)(const char** values, int count);
    void (*set_error)(const char* message);
} SCRIPT_MODULE_CALL;

typedef struct SCRIPT_MODULE_ENTRY {
    const wchar_t* name;
    void (*func)(SCRIPT_MODULE_CALL* call);
} SCRIPT_MODULE_ENTRY;

// "GetScriptModuleTable" returns it; functions ends with an entry whose name is null.
typedef struct SCRIPT_MODULE_TABLE {
    const wchar_t* information;
    SCRIPT_MODULE_ENTRY* functions;
} SCRIPT_MODULE_TABLE;

#ifdef __cplusplus
}
#endif
