# The app is a Qt Quick application; Qt Widgets is linked for the tray's icon and menu alone.
# Only the tray (app/system_tray.*) and the entry that makes the QApplication it needs
# (app/application.cpp) include a Qt Widgets header.
set(widgets_headers "QApplication|QWidget|QMenu|QMenuBar|QSystemTrayIcon|QMainWindow|QDialog|QMessageBox|QtWidgets")
file(GLOB_RECURSE files ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(file IN LISTS files)
    if(file MATCHES "/app/system_tray\\.(h|cpp)$" OR file MATCHES "/app/application\\.cpp$")
        continue()
    endif()
    file(STRINGS ${file} widgets REGEX "^[ \t]*#[ \t]*include[ \t]*<(QtWidgets/)?(${widgets_headers})>")
    if(widgets)
        list(APPEND offenders "${file}: ${widgets}")
    endif()
endforeach()
if(offenders)
    list(JOIN offenders "\n" text)
    message(FATAL_ERROR "Qt Widgets outside the tray:\n${text}")
endif()
