package gov.telma.vask.korva.master.implementation.importers;

/** Imports fuel supply tables into the execution database. */
public class FuelImporter {
    static final String FUEL_SUPPLY_TABLE = "fuelsupply";
}
