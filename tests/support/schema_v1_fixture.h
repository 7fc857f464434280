#pragma once

class TestDatabase;

// Turns an empty test database into one of schema version 1, as the first
// release made it, holding a few rows of every table (tests/fixtures/schema_v1)
// and the sign-in accounts curric and deptuser with the demo passwords.
void build_version_1(TestDatabase& db);
