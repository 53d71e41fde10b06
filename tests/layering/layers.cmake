# Two areas and two application folders for the layering check's own tests: high builds
# on low.
set(QEL_AREAS "low;high")
set(QEL_AREA_DEPS_low "")
set(QEL_AREA_DEPS_high "low")
set(QEL_APP_FOLDERS "low;high")
set(QEL_APP_FOLDER_DEPS_low "")
set(QEL_APP_FOLDER_DEPS_high "low")
