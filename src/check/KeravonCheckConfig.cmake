# find_package(KeravonCheck): the target Keravon::keravon-check, libkeravon-check.so.1 and keravon/check.h.
include(${CMAKE_CURRENT_LIST_DIR}/KeravonCheckTargets.cmake)
