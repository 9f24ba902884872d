#pragma once
// Registers the tabs of the applied values, the discount and interest, the
// payable titles and the financial-product fields with the contract detail.
// Runs at load; idempotent, so a program that links the library without
// taking it whole calls it itself.
void RegistraAbasContratoCambio();
