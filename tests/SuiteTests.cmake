# Read by CTest (never by the configure step) when a test program changed: lists the program's
# suites under Wine and writes the CTest tests that run them. Wine's start-up and exit cost a test
# program seconds even with no tests, so consecutive short suites of a program run together in one
# process, as one CTest test, until the group's suites took about group_seconds in the last run
# that ran them alone (CTest's cost_file), or three seconds a test for a suite never timed (the
# window suites' pace on a busy machine: a fresh machine's groups stay near the budget); a suite as
# long as that runs alone. A group is named "<folder>:<Suite>,<Suite>,..." (a suite alone keeps its own
# name), so `ctest -R Suite` still finds it. Suites named RealInput* run alone, each on a display
# of its own. The time limit grows with the tests; the watchdog in the test programs stops a
# single hung test sooner and names it.
function(sorvel_write_suite_tests program emulator workdir label group_seconds cost_file output)
    execute_process(COMMAND ${emulator} "${program}" --gtest_list_tests
        WORKING_DIRECTORY "${workdir}" TIMEOUT 120 OUTPUT_VARIABLE listing RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Listing the tests of ${program} failed (${result}):\n${listing}")
    endif()
    # Lines of suites end in '.' (typed ones add "  # TypeParam = ..."); tests are indented.
    # Values of parameters may hold what would split or join CMake's list items.
    string(REGEX REPLACE "[;\r]" "" listing "${listing}")
    string(REGEX REPLACE "[][]" "" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites "")
    set(suite "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
            set(suite "${CMAKE_MATCH_1}")
        elseif(suite AND line MATCHES "^  [^ ]" AND NOT line MATCHES "^  DISABLED_" AND
                NOT suite MATCHES "^([^/]*/)?DISABLED_")
            if(NOT DEFINED count_${suite})
                list(APPEND suites "${suite}")
                set(count_${suite} 0)
            endif()
            math(EXPR count_${suite} "${count_${suite}} + 1")
        endif()
    endforeach()
    # Lines of "<test> <runs> <average seconds>", then "---" and the tests that failed last.
    if(EXISTS "${cost_file}")
        file(STRINGS "${cost_file}" costs)
        foreach(line IN LISTS costs)
            if(line STREQUAL "---")
                break()
            endif()
            if(line MATCHES "^([^ ]+) [0-9]+ ([0-9.]+)$")
                # A group's name holds ':' and ',', which a variable reference may not.
                string(MAKE_C_IDENTIFIER "cost_${CMAKE_MATCH_1}" key)
                set("${key}" "${CMAKE_MATCH_2}")
            endif()
        endforeach()
    endif()
    string(REGEX REPLACE "_tests$" "" folder "${label}")
    set(script "")
    set(group "")
    set(group_tests 0)
    set(group_cost 0)
    foreach(suite IN LISTS suites)
        if(suite MATCHES "^([^/]*/)?RealInput")
            sorvel_suite_test("${suite}" ${count_${suite}} "${suite}" " RESOURCE_GROUPS displays:1 FIXTURES_REQUIRED WineDisplays")
            continue()
        endif()
        # Whole seconds: math() knows no fractions.
        math(EXPR cost "${count_${suite}} * 3")
        string(MAKE_C_IDENTIFIER "cost_${suite}" key)
        if(DEFINED "${key}" AND "${${key}}" MATCHES "^([0-9]+)")
            set(cost ${CMAKE_MATCH_1})
        endif()
        if(cost GREATER_EQUAL group_seconds)
            sorvel_suite_test("${suite}" ${count_${suite}} "${suite}" "")
            continue()
        endif()
        list(APPEND group "${suite}")
        math(EXPR group_tests "${group_tests} + ${count_${suite}}")
        math(EXPR group_cost "${group_cost} + ${cost}")
        if(group_cost GREATER_EQUAL group_seconds)
            sorvel_suite_group_test()
        endif()
    endforeach()
    sorvel_suite_group_test()
    file(WRITE "${output}" "${script}")
endfunction()

# Writes the gathered group's test, if any, and starts a new group.
macro(sorvel_suite_group_test)
    list(LENGTH group group_suites)
    if(group_suites EQUAL 1)
        sorvel_suite_test("${group}" ${group_tests} "${group}" "")
    elseif(group_suites GREATER 1)
        list(JOIN group "," group_name)
        list(JOIN group ".*:" group_filter)
        sorvel_suite_test("${folder}:${group_name}" ${group_tests} "${group_filter}" "")
    endif()
    set(group "")
    set(group_tests 0)
    set(group_cost 0)
endmacro()

# Appends to script the test `name`, which runs the tests of the filter's suites in one process.
macro(sorvel_suite_test name tests filter properties)
    # Two minutes a test, the watchdog's limit, and the program's start and end; at most half an hour.
    math(EXPR timeout "120 * (${tests} + 1)")
    if(timeout GREATER 1800)
        set(timeout 1800)
    endif()
    set(command "")
    # CTest starts the costliest tests first, by this cost when it is given (CTest's own timings
    # then go unused): the last run's seconds, or before any run three seconds a test, five for
    # real input, so that on a fresh build tree the long tests start first rather than last.
    string(MAKE_C_IDENTIFIER "cost_${name}" key)
    if(DEFINED "${key}")
        set(estimate "${${key}}")
    elseif("${name}" MATCHES "^([^/]*/)?RealInput")
        math(EXPR estimate "5 * ${tests}")
    else()
        math(EXPR estimate "3 * ${tests}")
    endif()
    foreach(word IN LISTS emulator ITEMS "${program}" "--gtest_filter=${filter}.*")
        string(APPEND command " [==[${word}]==]")
    endforeach()
    string(APPEND script "add_test([==[${name}]==]${command})\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==] TIMEOUT ${timeout}"
        " COST ${estimate} LABELS ${label}${properties})\n")
endmacro()
