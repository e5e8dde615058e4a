#!/bin/sh
# Starts one test program: as it is, or under the command in KAVO_TEST_WRAPPER, which is how
# ./dev test runs the whole suite once more under valgrind. Listing a program's tests is never
# wrapped.
case " $* " in
    *" --gtest_list_tests "*) exec "$@" ;;
esac
exec ${KAVO_TEST_WRAPPER:-} "$@"
