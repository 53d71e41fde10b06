# qel_embed_fonts(<target>)
# Compiles the text widget's twelve Type 1 fonts (Debian packages
# fonts-urw-base35 and xfonts-scalable, installed by scripts/setup.sh) into
# <target> as byte arrays, in the order of getEmbeddedFont's index.
set(QEL_EMBED_FONTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QelEmbedFontsScript.cmake)

function(qel_embed_fonts target)
  set(names
    URWGothic-Book.pfb URWGothic-BookOblique.pfb URWGothic-Demi.pfb URWGothic-DemiOblique.pfb
    c0419bt_.pfb c0582bt_.pfb c0583bt_.pfb c0611bt_.pfb
    c0648bt_.pfb c0649bt_.pfb c0632bt_.pfb c0633bt_.pfb)
  set(files "")
  foreach(name IN LISTS names)
    string(MAKE_C_IDENTIFIER "QEL_FONT_${name}" var)
    find_file(${var} ${name} PATHS /usr/share/fonts/X11/Type1 /usr/share/fonts/type1/urw-base35
              NO_DEFAULT_PATH)
    if(NOT ${var})
      message(FATAL_ERROR "Font ${name} not found: run scripts/setup.sh "
                          "(packages fonts-urw-base35 and xfonts-scalable)")
    endif()
    list(APPEND files ${${var}})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/qelEmbeddedFontData.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} "-DOUT=${out}" "-DFONTS=${files}" -P ${QEL_EMBED_FONTS_SCRIPT}
    DEPENDS ${files} ${QEL_EMBED_FONTS_SCRIPT}
    COMMENT "Embedding the text widget fonts" VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
