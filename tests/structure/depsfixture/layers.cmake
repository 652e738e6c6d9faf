# Three layers and a program: high links low, the program tool links low, nothing links side.
# Each file of low opens a header of side or high by another spelling that the compiler follows;
# low/fine.cpp opens only its own; high's folder down/ opens one of up/, which comes after it in
# high's folder order; tool opens a header of high; low/later.cpp is left out of the build.
# Each header says what it is: the compiler takes headers of the same text for one under
# "#pragma once".
set(OM_LAYERS "low;high;side")
set(OM_PROGRAMS "tool")
set(OM_LINKS_low "")
set(OM_LINKS_high "low")
set(OM_LINKS_side "")
set(OM_LINKS_tool "low")
set(OM_FOLDER_ORDER_high "down;up")
set(OM_FILES_low "low/low.h;low/fine.cpp;low/macro.cpp;low/comment.cpp;low/splice.cpp;low/digraph.cpp;low/includenext.cpp;low/import.cpp;low/later.cpp")
set(OM_FILES_high "high/high.h;high/high.cpp;up/up.h;down/down.cpp")
set(OM_FILES_side "side/side.h")
set(OM_FILES_tool "tool/tool.cpp")
set(OM_FIXTURE_UNBUILT "low/later.cpp")
