# The module: frame/*.cpp as a static library that tests link too, and the
# shared library the host loads, exporting DBSync, Ex_F_ContratoCambio and
# LibExit. The subsystems' screens register themselves at load, so their
# libraries are linked whole.
file(GLOB FRAME_MODULE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
if(TARGET frame_forms AND TARGET platform_db AND TARGET platform_report)
  add_library(frame_module STATIC ${FRAME_MODULE_SOURCES})
  target_link_libraries(frame_module PUBLIC frame_forms frame_common platform_db platform_ui platform_report)

  add_library(cambio_module SHARED ${CMAKE_CURRENT_SOURCE_DIR}/module/ModuleLoad.cpp)
  # ModuleLoad.cpp reaches the main procedure, which sits with the entry
  # points, so frame_module needs no whole-archive link; plain it is, however
  # the subsystems' libraries name it.
  target_link_libraries(cambio_module PRIVATE frame_module)
  set_property(TARGET cambio_module PROPERTY LINK_LIBRARY_OVERRIDE_frame_module DEFAULT)
  # The subsystems' folders come after frame/: their targets are looked up
  # when the build is generated.
  # Whole archives through the linker itself: the link feature would also
  # reach their own dependencies.
  foreach(part contracts payables banks modality)
    # One option string per part: CMake drops repeated options, and a
    # repeated bare --whole-archive would leave every part after the first
    # linked plainly, its registrations never run.
    target_link_options(cambio_module PRIVATE
      "$<$<TARGET_EXISTS:${part}>:SHELL:-Wl,--whole-archive $<TARGET_FILE:${part}> -Wl,--no-whole-archive>")
    target_link_libraries(cambio_module PRIVATE "$<$<TARGET_EXISTS:${part}>:${part}>")
  endforeach()
  target_link_libraries(cambio_module PRIVATE frame_forms frame_common platform_db platform_ui platform_report Qt6::Widgets)
  set_target_properties(cambio_module PROPERTIES OUTPUT_NAME cambio_module)
endif()
