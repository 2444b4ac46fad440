# Read by CTest (never by the configure step) when a test program changed: lists the program's
# suites under Wine and writes one CTest test per suite, run in one process. Suites named
# RealInput* take a display of their own. The time limit grows with the suite's tests; the
# watchdog in the test programs stops a single hung test sooner and names it.
function(sorvel_write_suite_tests program emulator workdir label output)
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
    set(script "")
    foreach(suite IN LISTS suites)
        # Two minutes a test, the watchdog's limit, and the program's start and end; at most half an hour.
        math(EXPR timeout "120 * (${count_${suite}} + 1)")
        if(timeout GREATER 1800)
            set(timeout 1800)
        endif()
        set(command "")
        foreach(word IN LISTS emulator ITEMS "${program}" "--gtest_filter=${suite}.*")
            string(APPEND command " [==[${word}]==]")
        endforeach()
        string(APPEND script "add_test([==[${suite}]==]${command})\n"
            "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==] TIMEOUT ${timeout}"
            " LABELS ${label}")
        if(suite MATCHES "^([^/]*/)?RealInput")
            string(APPEND script " RESOURCE_GROUPS displays:1 FIXTURES_REQUIRED WineDisplays")
        endif()
        string(APPEND script ")\n")
    endforeach()
    file(WRITE "${output}" "${script}")
endfunction()
