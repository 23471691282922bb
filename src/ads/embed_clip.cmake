# The clip the program carries as base64 text (VideoAdPlayerChunks), made at build time from a shipped clip so the
# text is never committed. Include after crowdsumo_system is defined. CROWDSUMO_EMBEDDED_CLIP picks the clip; by
# default the first of assets/promo/, and without any clip the program carries none.
set(CROWDSUMO_EMBEDDED_CLIP "" CACHE FILEPATH "The clip carried inside the program as base64 text")
set(_embedded_clip "${CROWDSUMO_EMBEDDED_CLIP}")
if(NOT _embedded_clip)
  file(GLOB _promo_clips CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/promo/*.mp4)
  list(SORT _promo_clips)
  if(_promo_clips)
    list(GET _promo_clips 0 _embedded_clip)
  endif()
endif()
if(_embedded_clip)
  set(_embedded_source ${CMAKE_CURRENT_BINARY_DIR}/embedded_promo_clip.cpp)
  add_custom_command(OUTPUT ${_embedded_source}
    COMMAND ${CMAKE_COMMAND} -DIN=${_embedded_clip} -DOUT=${_embedded_source}
            -P ${CMAKE_CURRENT_LIST_DIR}/embed_clip_source.cmake
    DEPENDS ${_embedded_clip} ${CMAKE_CURRENT_LIST_DIR}/embed_clip_source.cmake
    COMMENT "Embedding ${_embedded_clip} as base64 text"
    VERBATIM)
  target_sources(crowdsumo_system PRIVATE ${_embedded_source})
  target_compile_definitions(crowdsumo_system PRIVATE CROWDSUMO_HAS_EMBEDDED_CLIP)
endif()
