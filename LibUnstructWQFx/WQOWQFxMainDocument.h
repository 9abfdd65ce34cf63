#pragma once

#include "WQOString.h"

// A database as the main document registers it.
struct WQFxInfoDatabase
{
    int iID = -1;
    WQString sName = WQString(u"");
    WQString sXmlFile = WQString(u"");  // the database document's entry: folder + "\Database.xml"
    WQString sFolder = WQString(u"");
};

// A case as the main document registers it.
struct WQFxInfoCase
{
    int iID = -1;
    WQString sName = WQString(u"");
    WQString sXmlFile = WQString(u"");  // the case document's entry: folder + "\Case.xml"
    WQString sFolder = WQString(u"");
    int iDatabaseID = -1;
    bool bFullDatabase = false;
};
