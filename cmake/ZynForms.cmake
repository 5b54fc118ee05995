# zyn_embed_forms(target file.form...): compiles each form file into target as a form resource
# named after the file without folder and extension (read with ReadComponentRes). Used by the
# build and, installed with the CMake package, by programs built against an installed Zynar.
include_guard(GLOBAL)

function(zyn_embed_forms target)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedForm.cmake)
  foreach(form ${ARGN})
    get_filename_component(input ${form} ABSOLUTE)
    get_filename_component(name ${form} NAME_WE)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/forms/${name}_form.cpp)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAME=${name} -P ${script}
      DEPENDS ${input} ${script}
      COMMENT "Embedding form ${name}" VERBATIM)
    target_sources(${target} PRIVATE ${output})
  endforeach()
endfunction()
