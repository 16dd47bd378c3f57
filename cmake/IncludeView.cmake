# Each layer compiles against a folder of its own in the build tree that holds
# links to exactly the source folders and headers the layer may include. The
# sources keep their include paths ("platform/linux/LinuxMachine.h"), and an
# include across layers fails to build instead of resting on custom.
#
#   pressvault_include_view(<target> <PUBLIC|PRIVATE|INTERFACE>
#                           NAME <view> ROOT <folder> ENTRIES <path>...)
#
# Each entry is a folder or a header below ROOT, or a glob of them
# ("platform/*.h"); the view keeps its path below ROOT. A view is made afresh
# at every configure, so an entry taken out of the list is gone from it.
function(pressvault_include_view target scope)
  cmake_parse_arguments(PARSE_ARGV 2 VIEW "" "NAME;ROOT" "ENTRIES")
  set(view ${PROJECT_BINARY_DIR}/include/${VIEW_NAME})
  file(REMOVE_RECURSE ${view})
  foreach(entry IN LISTS VIEW_ENTRIES)
    file(GLOB matches CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${VIEW_ROOT}
         ${VIEW_ROOT}/${entry})
    if(NOT matches)
      message(FATAL_ERROR "Include view ${VIEW_NAME}: nothing at ${VIEW_ROOT}/${entry}")
    endif()
    foreach(match IN LISTS matches)
      get_filename_component(parent ${view}/${match} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${VIEW_ROOT}/${match} ${view}/${match} SYMBOLIC)
    endforeach()
  endforeach()
  target_include_directories(${target} ${scope} ${view})
endfunction()
