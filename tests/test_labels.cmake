# Run by CTest after a test program's cases are listed: gives each case its
# labels, so that `ctest -L window` (or end_to_end, crash) picks them.
#   window     a case of a suite whose source file uses a display: it includes
#              an FLTK header or the window tests' support, itself or
#              through a header of the tests
#   crash      a case whose name holds the word "crash" (Book_crash_test.*):
#              a loop that stops a change at every file-system call
#   and the labels the program gives all its cases (end_to_end; window for
#   the programs that drive another program's windows).
# Read from the sources at each run, so that a new or changed test file is
# labelled without anybody listing it. Set by ravnbok_discover_tests:
#   ravnbok_cases       the file of the program's cases, as listed
#   ravnbok_sources     the program's test sources
#   ravnbok_labels      labels for every case
#   ravnbok_root        the repository, where included headers are found

cmake_policy(VERSION 3.25)

if(NOT EXISTS "${ravnbok_cases}")
  return()  # not built yet: CTest reports it so
endif()

# Whether the file uses a display, through what it includes.
function(ravnbok_uses_display file result)
  get_property(known GLOBAL PROPERTY "ravnbok_display_${file}" SET)
  if(known)
    get_property(uses GLOBAL PROPERTY "ravnbok_display_${file}")
    set(${result} ${uses} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY "ravnbok_display_${file}" FALSE)  # an include cycle ends here
  set(uses FALSE)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "[<\"](FL/|tests/support_gui/)")
      set(uses TRUE)
      break()
    elseif(line MATCHES "\"(tests/[^\"]+)\"" AND EXISTS "${ravnbok_root}/${CMAKE_MATCH_1}")
      ravnbok_uses_display("${ravnbok_root}/${CMAKE_MATCH_1}" header_uses)
      if(header_uses)
        set(uses TRUE)
        break()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY "ravnbok_display_${file}" ${uses})
  set(${result} ${uses} PARENT_SCOPE)
endfunction()

set(window_suites)
foreach(source IN LISTS ravnbok_sources)
  ravnbok_uses_display("${source}" uses)
  if(uses)
    file(STRINGS "${source}" definitions REGEX "^[ \t]*(TYPED_)?TEST(_F|_P)?[ \t]*\\(")
    foreach(line IN LISTS definitions)
      if(line MATCHES "\\([ \t]*([A-Za-z0-9_]+)[ \t]*,")
        list(APPEND window_suites ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endif()
endforeach()
list(REMOVE_DUPLICATES window_suites)

file(STRINGS "${ravnbok_cases}" additions REGEX "^add_test\\(")
foreach(line IN LISTS additions)
  if(NOT line MATCHES "^add_test\\( *\\[(=*)\\[([^]]+)\\]")
    continue()
  endif()
  set(name "${CMAKE_MATCH_2}")
  set(labels ${ravnbok_labels})
  # "Suite.Case", or "Prefix/Suite.Case/N" for a parameterised one.
  if(name MATCHES "^([^/.]*/)?([^/.]+)\\.")
    if(CMAKE_MATCH_2 IN_LIST window_suites)
      list(APPEND labels window)
    endif()
  endif()
  if(name MATCHES "(^|[_./])[Cc]rash([_./]|$)")
    list(APPEND labels crash)
    # Each stop is a forked child, in which every page the sanitizer's
    # allocator writes costs a page fault: the freed blocks it keeps back
    # (globally and per thread) and the call stack it records at each
    # allocation cost the loops most of their time. The other tests run the
    # same code with both.
    set_tests_properties("${name}" PROPERTIES ENVIRONMENT_MODIFICATION
      "ASAN_OPTIONS=string_append::quarantine_size_mb=0:thread_local_quarantine_size_kb=0:malloc_context_size=0")
  endif()
  if(labels)
    list(REMOVE_DUPLICATES labels)
    set_tests_properties("${name}" PROPERTIES LABELS "${labels}")
  endif()
endforeach()
