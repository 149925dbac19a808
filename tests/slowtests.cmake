# Tests that wait out real deadlines: server and receive timeouts, sleeps
# while effects arrive from timers, child processes killed in the middle of a
# save. They carry the label "slow", so `ctest -LE slow` is the quick loop;
# a full run (and CI) still runs them.
#
#   verprobe_*Server, tst_verprobehelpers   the checker's connect, receive and
#                                           whole-run deadlines against silent,
#                                           stalling and trickling servers
#   tst_updatecheck                         the checker process and its server
#   tst_everyaction                         up to a second per menu entry for
#                                           effects that come from a timer
#   tst_documentfile, tst_documentintegrity,
#   tst_workingcopycrash                    saves and working copies killed
#                                           with SIGKILL at every step
set(KVX_SLOW_TESTS
    tst_documentfile
    tst_documentintegrity
    tst_everyaction
    tst_updatecheck
    tst_verprobehelpers
    tst_workingcopycrash
    verprobe_SilentServer
    verprobe_StallingServer
    verprobe_TricklingServer)
