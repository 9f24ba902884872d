# The module: frame/*.cpp as a static library that tests link too, and the
# shared library the host loads, exporting DBSync, Ex_F_ContratoCambio and
# LibExit. The subsystems' screens register themselves at load, so their
# libraries are linked whole.
file(GLOB FRAME_MODULE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
if(TARGET frame_forms AND TARGET platform_db AND TARGET platform_report)
  add_library(frame_module STATIC ${FRAME_MODULE_SOURCES})
  target_link_libraries(frame_module PUBLIC frame_forms frame_common platform_db platform_ui platform_report)

  add_library(cambio_module SHARED ${CMAKE_CURRENT_SOURCE_DIR}/module/ModuleLoad.cpp)
  target_link_libraries(cambio_module PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,frame_module>")
  # The subsystems' folders come after frame/: their targets are looked up
  # when the build is generated.
  foreach(part contracts payables banks modality)
    target_link_libraries(cambio_module PRIVATE "$<$<TARGET_EXISTS:${part}>:$<LINK_LIBRARY:WHOLE_ARCHIVE,${part}>>")
  endforeach()
  target_link_libraries(cambio_module PRIVATE frame_forms frame_common platform_db platform_ui platform_report Qt6::Widgets)
  set_target_properties(cambio_module PROPERTIES OUTPUT_NAME cambio_module)
endif()
