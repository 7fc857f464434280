# cuili_add_test(NAME SOURCES ... [BACKENDS sqlite postgres] [LABELS ...] [LIBS ...])
# Builds one QtTest program and registers it once per database backend; the
# backend reaches the fixtures through CUILI_TEST_BACKEND. Runs offscreen with a
# UTF-8 locale. Tests on the server backend carry the label "postgres".
function(cuili_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;BACKENDS;LABELS;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE cuili_test_support ${T_LIBS})
  set(env "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8")
  if(NOT T_BACKENDS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${T_LABELS}" TIMEOUT 300)
    return()
  endif()
  foreach(backend IN LISTS T_BACKENDS)
    set(test_name ${name}.${backend})
    add_test(NAME ${test_name} COMMAND ${name})
    set(labels ${T_LABELS} ${backend})
    set_tests_properties(${test_name} PROPERTIES
      ENVIRONMENT "${env};CUILI_TEST_BACKEND=${backend}"
      LABELS "${labels}" TIMEOUT 300)
  endforeach()
endfunction()
