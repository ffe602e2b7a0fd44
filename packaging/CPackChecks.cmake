# Read by cpack before it packs.
if(CPACK_BRINDLEMOOR_SANITIZE)
  message(FATAL_ERROR "This build folder is sanitised (BRINDLEMOOR_SANITIZE=ON); package a Release build instead.")
endif()
