# qel_add_app_resources(<target>)
# Compiles the application's resources into <target> under ":/images/": our own
# images and style sheet from resources/images/, the Roboto font (Debian package
# fonts-roboto-unhinted) and Tango icons (tango-icon-theme, public domain), both
# installed by scripts/setup.sh and copied into the build tree when configuring.
function(qel_add_app_resources target)
  set(own_dir ${PROJECT_SOURCE_DIR}/resources/images)
  set(copy_dir ${CMAKE_CURRENT_BINARY_DIR}/resources)
  set(tango /usr/share/icons/Tango/32x32)
  # Resource name under :/images/images/ = Tango icon it is made from.
  set(icons
    Icon_Align.png=actions/format-justify-center.png
    Icon_Compare.png=actions/edit-find-replace.png
    Icon_Focus.png=actions/system-search.png
    Icon_Remesh.png=mimetypes/x-office-drawing.png
    Icon_Repair.png=categories/preferences-system.png
    Icon_Scan.png=devices/camera-photo.png
    Icon_Smooth.png=actions/edit-clear.png
    about_icon.png=status/dialog-information.png
    angles_icon.png=apps/accessories-calculator.png
    colors_icon.png=apps/preferences-desktop-theme.png
    cube_icon.png=mimetypes/package-x-generic.png
    exit.png=actions/system-log-out.png
    export.png=actions/document-save-as.png
    flat_icon.png=actions/format-justify-fill.png
    general_icon.png=categories/preferences-desktop.png
    help_icon.png=apps/help-browser.png
    lines_icon.png=actions/format-justify-left.png
    new.png=actions/document-new.png
    notes_icon.png=mimetypes/text-x-generic.png
    open.png=actions/document-open.png
    orlix_renderer.png=categories/applications-graphics.png
    pattern_icon.png=devices/video-display.png
    points_icon.png=actions/list-add.png
    print.png=actions/document-print.png
    scanning_icon.png=devices/camera-video.png
    shells_icon.png=mimetypes/image-x-generic.png
    update_icon.png=apps/system-software-update.png
    video_icon.png=mimetypes/video-x-generic.png
    website_icon.png=apps/internet-web-browser.png
    wireframe_icon.png=mimetypes/x-office-spreadsheet.png)
  set(own
    splash.png Orlix_Logo2.png Halden9_Logo.png orlix_slogan.png focus_Image.png
    checkbox_checked_transparent.png checkbox_unchecked_transparent.png
    up_arrow_transparent.png down_arrow_transparent.png eye_open.png eye_close.png
    orlix-scanner-v3-setup_dark_d.png orlix-scanner-v3-setup_dark_l.png
    orlix-scanner-v3-setup_dark_w.png orlix-scanner-v3-setup_dark_h.png)

  set(entries "")
  foreach(pair IN LISTS icons)
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 name)
    list(GET pair 1 icon)
    if(NOT EXISTS ${tango}/${icon})
      message(FATAL_ERROR "Icon ${tango}/${icon} not found: run scripts/setup.sh (package tango-icon-theme)")
    endif()
    configure_file(${tango}/${icon} ${copy_dir}/${name} COPYONLY)
    string(APPEND entries "    <file alias=\"images/${name}\">${copy_dir}/${name}</file>\n")
  endforeach()
  foreach(name IN LISTS own ITEMS style.qss)
    string(APPEND entries "    <file alias=\"images/${name}\">${own_dir}/${name}</file>\n")
  endforeach()
  set(roboto /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf)
  if(NOT EXISTS ${roboto})
    message(FATAL_ERROR "${roboto} not found: run scripts/setup.sh (package fonts-roboto-unhinted)")
  endif()
  configure_file(${roboto} ${copy_dir}/Roboto-Regular.ttf COPYONLY)
  string(APPEND entries "    <file alias=\"fonts/Roboto-Regular.ttf\">${copy_dir}/Roboto-Regular.ttf</file>\n")

  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/resources.qrc)
  file(CONFIGURE OUTPUT ${qrc} CONTENT
       "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/images\">\n${entries}  </qresource>\n</RCC>\n")
  target_sources(${target} PRIVATE ${qrc})
endfunction()
