# Tests that wait out real deadlines: sleeps while effects arrive from timers,
# child processes killed in the middle of a save. They carry the label
# "slow", so `ctest -LE slow` is the quick loop; a full run (and CI) still
# runs them. (The update checker's time-out tests run against short limits
# of a test build and are not among them.)
#
#   tst_everyaction                         up to a second per menu entry for
#                                           effects that come from a timer
#   tst_documentfile, tst_documentintegrity,
#   tst_workingcopycrash                    saves and working copies killed
#                                           with SIGKILL at every step
#   tst_hugecells                           a document with two 50 MB texts,
#                                           opened, saved and printed
set(KVX_SLOW_TESTS
    tst_documentfile
    tst_documentintegrity
    tst_everyaction
    tst_hugecells
    tst_workingcopycrash)
