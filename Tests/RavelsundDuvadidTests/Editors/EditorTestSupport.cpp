#include "EditorTestSupport.h"

#include "moc_EditorTestSupport.cpp"
