# Runs the asset generator twice into fresh folders and fails unless every
# file it writes comes out byte-identical. Arguments: GENERATOR, FONTS, WORK.
file(REMOVE_RECURSE "${WORK}")
file(GLOB fonts "${FONTS}/*.ttf")
foreach(run a b)
    file(MAKE_DIRECTORY "${WORK}/${run}/Common")
    file(COPY ${fonts} DESTINATION "${WORK}/${run}/Common")
    execute_process(COMMAND "${GENERATOR}" "${WORK}/${run}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "generator failed (${rc}) in run ${run}")
    endif()
endforeach()
set(made
    Common/icons.png Common/logo.png Common/logo50.png Common/Halvex.png Common/open.ogg
    275/logo.png 275/badges.png 275/orb.png
    275/002.wav 275/003.wav 275/004.wav 275/005.wav 275/006.wav 275/098.wav 275/099.wav
    275/music/bass1.wav 275/music/bass2.wav 275/music/lead1.wav 275/music/lead2.wav
    275/music/accompany1.wav 275/music/accompany2.wav)
foreach(kit 1 2)
    foreach(n 1 2 3 4 5 6 7 8)
        list(APPEND made 275/music/d${kit}-${n}.wav)
    endforeach()
endforeach()
foreach(f ${made})
    if(NOT EXISTS "${WORK}/a/${f}")
        message(FATAL_ERROR "${f} was not written")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/a/${f}" "${WORK}/b/${f}" RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
        message(FATAL_ERROR "${f} differs between two runs")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
