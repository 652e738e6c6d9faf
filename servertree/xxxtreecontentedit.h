#pragma once

#include "servertree/xxxtreecontent.h"

// A tree of the grouping editor.
class XXXTreeContentEdit : public XXXTreeContent
{
    Q_OBJECT

public:
    using XXXTreeContent::XXXTreeContent;
};
