#pragma once
// Windows of the chart database: search, maintenance and checks, each in
// files of its own.
#include "database/dbmainteform.h"
#include "database/dbregchkform.h"
#include "database/dbsearchform.h"
#include "database/srchresultform.h"
#include "database/vexaexistform.h"
