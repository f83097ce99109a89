#pragma once
// The store tests use the shared test support under their own namespace.

#include "tests/support/CatalogueFixture.h"
#include "tests/support/DbfDump.h"
#include "tests/support/TempDir.h"

namespace zenolt::testing_store {

using zenolt::test_support::CatalogueDir;
using zenolt::test_support::DumpTable;
using zenolt::test_support::MakeDisk;
using zenolt::test_support::ReadFile;
using zenolt::test_support::TempDir;
using zenolt::test_support::WriteFile;

}  // namespace zenolt::testing_store
