# The tests that take longest, labelled "slow" so that `ctest -LE slow` is the
# quick loop; a full run (and CI) still runs them. The rule is measured time:
# 15 s or more in each of two full runs with `ctest -j3` (a machine of 8
# cores, shared with other builds). The seconds of the two runs:
#
#   tst_entrytypedafterclick   45.0  49.6   keys typed after clicks, at a user's pace
#   tst_everyaction            30.8  30.8   every menu entry, up to a second each for its timers
#   tst_longtextprint          28.2  37.4   long texts in every section and list, on paper
#   tst_reportswitchstore      32.6  26.0   a picked value through every way of leaving
#   tst_outputactions          24.8  28.6   every output action of the window
#   tst_hostileexchange        19.1  22.9   hostile files and servers that stall
#   tst_documentintegrity      18.9  21.5   damaged files and saves killed midway
#   tst_mainwindowlifecycle    16.6  18.6   new, open, save and save-as from the window
#   kvxtool_photos             16.0  18.6   the harness's photo export and logos
#   tst_imagestore             15.3  16.7   pictures stored, shrunk and read back
#   tst_hugecells              19.0  19.0   a document with two 50 MB texts, opened, saved, printed
#   tst_printedtextbound       42.2  34.9   texts of 300,000 characters and of 5 MB in three printouts
#
# Measure again where a test grows or shrinks a lot: the times are in the
# "Test #n: name ... Passed x sec" lines of a full run.
set(KVX_SLOW_TESTS
    kvxtool_photos
    tst_documentintegrity
    tst_entrytypedafterclick
    tst_everyaction
    tst_hostileexchange
    tst_hugecells
    tst_imagestore
    tst_longtextprint
    tst_mainwindowlifecycle
    tst_outputactions
    tst_printedtextbound
    tst_reportswitchstore)
