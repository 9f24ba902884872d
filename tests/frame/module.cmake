# The module's own code (entry points, data module, error dialog) joins the
# frame tests once its library exists.
if(TARGET frame_module)
  file(GLOB FRAME_MODULE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/module/*.cpp)
  target_sources(test_frame PRIVATE ${FRAME_MODULE_TEST_SOURCES})
  target_include_directories(test_frame PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_frame PRIVATE frame_module Qt6::Test)
endif()
