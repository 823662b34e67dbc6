# morvane_add_plugin(NAME SOURCES file... MODULE_ID id [RESOURCES dir])
#
# Builds NAME as a plug-in module of the host: the frameworks linked whole (their static registration
# records must all reach the module), its module record declared with MODULE_ID, only the entry
# mrv_main and the record g_zarnu exported, and every symbol resolved at link time. The files of
# RESOURCES are copied into res/ beside the module, where the plug-in looks for its resources.
# The target's property MORVANE_RESOURCE_DIR names that folder.
function(morvane_add_plugin name)
  set(support_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "MODULE_ID;RESOURCES" "SOURCES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "morvane_add_plugin(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "morvane_add_plugin(${name}): SOURCES is required")
  endif()
  if(NOT ARG_MODULE_ID MATCHES "^[a-z0-9_]+(\\.[a-z0-9_]+)+$")
    message(FATAL_ERROR "morvane_add_plugin(${name}): MODULE_ID must be a dotted lower-case id such as "
                        "net.example.${name}, not '${ARG_MODULE_ID}'")
  endif()

  set(MORVANE_PLUGIN_NAME ${name})
  set(MORVANE_PLUGIN_MODULE_ID ${ARG_MODULE_ID})
  set(module_source ${CMAKE_CURRENT_BINARY_DIR}/${name}_module.cpp)
  configure_file(${support_dir}/plugin_module.cpp.in ${module_source} @ONLY)

  add_library(${name} MODULE ${ARG_SOURCES} ${module_source})
  # Linked through the C driver, so that any use of the C++ runtime fails the link.
  set_target_properties(${name} PROPERTIES PREFIX "" LINKER_LANGUAGE C)
  target_link_libraries(${name} PRIVATE Morvane::plugin_options "$<LINK_LIBRARY:WHOLE_ARCHIVE,Morvane::framework>")
  if(WIN32)
    # A PE link fails on any unresolved symbol by itself; the .def file names the two exports.
    target_sources(${name} PRIVATE ${support_dir}/plugin.def)
  else()
    set(map ${support_dir}/plugin.map)
    target_link_options(${name} PRIVATE "LINKER:--version-script=${map}" "LINKER:-z,defs")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
  endif()

  if(CMAKE_LIBRARY_OUTPUT_DIRECTORY)
    set(resource_dir ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/res)
  else()
    set(resource_dir ${CMAKE_CURRENT_BINARY_DIR}/res)
  endif()
  set_target_properties(${name} PROPERTIES MORVANE_RESOURCE_DIR ${resource_dir})
  if(ARG_RESOURCES)
    get_filename_component(source_dir ${ARG_RESOURCES} ABSOLUTE)
    file(GLOB resource_files CONFIGURE_DEPENDS ${source_dir}/*)
    set(copies)
    foreach(file ${resource_files})
      get_filename_component(file_name ${file} NAME)
      add_custom_command(OUTPUT ${resource_dir}/${file_name}
                         COMMAND ${CMAKE_COMMAND} -E make_directory ${resource_dir}
                         COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${resource_dir}/${file_name}
                         DEPENDS ${file})
      list(APPEND copies ${resource_dir}/${file_name})
    endforeach()
    add_custom_target(${name}_resources ALL DEPENDS ${copies})
    add_dependencies(${name} ${name}_resources)
  endif()
endfunction()

# morvane_add_plugin_test(NAME [SCENES file...])
#
# Adds CTest tests that prove the plug-in NAME the way the SDK's own tests do: NAME.story plays it
# through the stand-in host's story on the host's default scene, or NAME.story.<scene> once per scene
# given (a path relative to the calling folder, or the name of an example scene installed with the
# host, such as column.json), and NAME.validate runs every check of the host's rules on it. A test
# fails when the host answers anything but 0: a fault, a block left, a step the plug-in failed, or a
# scene it cannot read. The host is MORVANE_HOST_EXECUTABLE, which the package sets to the morvane-host
# installed with it.
function(morvane_add_plugin_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SCENES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "morvane_add_plugin_test(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${name})
    message(FATAL_ERROR "morvane_add_plugin_test(${name}): no target ${name}; call morvane_add_plugin first")
  endif()
  if(NOT MORVANE_HOST_EXECUTABLE)
    message(FATAL_ERROR "morvane_add_plugin_test(${name}): the stand-in host morvane-host was not found "
                        "beside the frameworks; install the whole SDK or set MORVANE_HOST_EXECUTABLE")
  endif()
  set(module $<TARGET_FILE:${name}>)
  if(NOT ARG_SCENES)
    add_test(NAME ${name}.story COMMAND ${MORVANE_HOST_EXECUTABLE} --plugin ${module}
                                        --png ${CMAKE_CURRENT_BINARY_DIR}/${name}.png)
  endif()
  foreach(scene ${ARG_SCENES})
    get_filename_component(path ${scene} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${path} AND MORVANE_HOST_EXAMPLES AND EXISTS ${MORVANE_HOST_EXAMPLES}/${scene})
      set(path ${MORVANE_HOST_EXAMPLES}/${scene})
    endif()
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "morvane_add_plugin_test(${name}): no scene ${scene}, neither in "
                          "${CMAKE_CURRENT_SOURCE_DIR} nor among the host's examples")
    endif()
    get_filename_component(stem ${path} NAME_WE)
    add_test(NAME ${name}.story.${stem}
             COMMAND ${MORVANE_HOST_EXECUTABLE} --plugin ${module} --scene ${path}
                     --png ${CMAKE_CURRENT_BINARY_DIR}/${name}.${stem}.png)
  endforeach()
  add_test(NAME ${name}.validate COMMAND ${MORVANE_HOST_EXECUTABLE} validate ${module})
endfunction()
