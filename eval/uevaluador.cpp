// Expression evaluator.
