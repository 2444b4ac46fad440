// A script module whose functions exercise every part of the host's call interface.
#include "plugin/lua/ScriptModuleTable.h"

#include <stddef.h>

static void sum(SCRIPT_MODULE_CALL* call)
{
    // Adds every argument read as a number, then returns four results: the argument count, the
    // total, and arguments 5 and -1 read as integers, indexes that can lie outside the arguments
    // given.
    double total = 0.0;
    for (int i = 0; i < call->count_args(); ++i) {
        total += call->arg_number(i);
    }
    call->push_integer(call->count_args());
    call->push_number(total);
    call->push_integer(call->arg_integer(5));
    call->push_integer(call->arg_integer(-1));
}

static void echo(SCRIPT_MODULE_CALL* call)
{
    // Returns text argument 0, its length and pointer argument 1 as given, then 1 if text argument
    // 3 reads as NULL and 0 otherwise.
    const char* text = call->arg_text(0);
    call->push_text(text);
    call->push_integer(call->arg_length(0));
    call->push_pointer(call->arg_pointer(1));
    call->push_integer(call->arg_text(3) == NULL);
}

static void fields(SCRIPT_MODULE_CALL* call)
{
    // Reads named fields of the table at argument 0 and numbered items of argument 1. It also
    // reads item 2147483647, the largest int index, and field "a" of argument 1, which is read as
    // a table by name though its items are read by number.
    call->push_integer(call->field_integer(0, "a"));
    call->push_number(call->field_number(0, "b"));
    call->push_text(call->field_text(0, "c"));
    call->push_integer(call->item_integer(1, 0));
    call->push_number(call->item_number(1, 1));
    call->push_text(call->item_text(1, 2));
    call->push_integer(call->item_integer(1, 2147483647));
    call->push_integer(call->field_integer(1, "a"));
}

static void tables(SCRIPT_MODULE_CALL* call)
{
    const char* keys[] = {"x", "y", "z"};
    int integers[] = {1, 2, 3};
    double numbers[] = {0.5, 1.5};
    const char* texts[] = {"p", "q", NULL};
    // Each call takes the first two entries, so the NULL in texts is never passed.
    // push_integer_items gets a count of 0, which asks for an empty table.
    call->push_integer_fields(keys, integers, 2);
    call->push_number_fields(keys, numbers, 2);
    call->push_text_fields(keys, texts, 2);
    call->push_integer_items(integers, 0);
    call->push_number_items(numbers, 2);
    call->push_text_items(texts, 2);
}

static void fail(SCRIPT_MODULE_CALL* call)
{
    // A result is pushed before the error is set, so the host sees both in one call; the message
    // carries a '%' sign.
    call->push_integer(1);
    call->set_error("100% broken");
}

// As many results as the first argument asks for.
static void many(SCRIPT_MODULE_CALL* call)
{
    // A count of zero or below pushes nothing.
    const int count = call->arg_integer(0);
    for (int i = 0; i < count; ++i) {
        call->push_integer(i);
    }
}

static void crash(SCRIPT_MODULE_CALL* call)
{
    // The read goes through a null pointer so the call faults inside the module; volatile makes
    // the read happen.
    volatile int* nowhere = NULL;
    call->push_integer(*nowhere);
}

#ifdef EMPTY_MODULE
// With EMPTY_MODULE defined, the table holds only its {NULL, NULL} terminator and offers no
// functions.
static SCRIPT_MODULE_ENTRY functions[] = {{NULL, NULL}};
#else
// Wide-string names map to the functions above; the {NULL, NULL} entry ends the list.
static SCRIPT_MODULE_ENTRY functions[] = {
    {L"sum", sum},   {L"echo", echo}, {L"fields", fields}, {L"tables", tables},
    {L"fail", fail}, {L"many", many}, {L"crash", crash},   {NULL, NULL},
};
#endif

static SCRIPT_MODULE_TABLE table = {L"test script module", functions};

// Exported entry point that hands back the address of the static table, which stays valid while
// the module is loaded.
__declspec(dllexport) SCRIPT_MODULE_TABLE* GetScriptModuleTable(void)
{
    return &table;
}
