#pragma once

// Raised only while a profile file of the older binary format is read: every data-stream reader of
// the saved types then reads its older form.
extern bool isImportingLegacyProfile;

// Chosen by the legacy importer before the real parse: the older server record carries the
// sub-server certificate table after its own certificates.
extern bool isImportingLegacySubServers;
