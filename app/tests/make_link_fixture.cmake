# Prepares a capture folder holding a link to a folder outside it, and a link in place of a folder.
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}/outside" "${DIR}/captures")
file(WRITE "${DIR}/outside/keep.jpg" "kept")
file(WRITE "${DIR}/captures/1.jpg" "capture")
file(CREATE_LINK "${DIR}/outside" "${DIR}/captures/link" SYMBOLIC)
file(CREATE_LINK "${DIR}/outside" "${DIR}/linked" SYMBOLIC)
